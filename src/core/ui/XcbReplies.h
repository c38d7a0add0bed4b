#pragma once
// The X11 parts' own helpers (included by their sources alone): an xcb
// reply that is freed as it goes, and an atom looked up by its name.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kv {

struct FreeXcbReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeXcbReply>;

// The atom of the name on the connection; XCB_ATOM_NONE when the server
// gave no answer.
inline xcb_atom_t XcbAtom(xcb_connection_t* c, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace kv
