// Detail lines of the Q.931 information elements.

#include "priviewer/PriElementView.h"

#include "priviewer/PriTextWriter.h"

namespace kv::pri {

void DecodeElementDetails(std::uint8_t identifier, ElementView& element, TextWriter& out)
{
    // Every element is shown by its title line alone for now.
    (void)identifier;
    (void)element;
    (void)out;
}

} // namespace kv::pri
