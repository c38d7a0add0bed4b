#pragma once
// The controls of the front panel that the link engine paints: the eight lamps,
// the link panel (caption and outer bevel) and the "Restart Link" button.

#include <QString>
#include <cstdint>

namespace kv {

class LinkDisplay {
public:
    virtual ~LinkDisplay() = default;
    virtual void setLamp(int index, std::uint32_t colour) = 0;
    virtual std::uint32_t lamp(int index) const = 0;
    virtual void setLinkCaption(const QString& text) = 0;
    virtual QString linkCaption() const = 0;
    virtual int linkBevel() const = 0;            // 1 inset, 2 raised
    virtual void setLinkBevel(int bevel) = 0;
    virtual bool restartButtonVisible() const = 0;
    virtual void setRestartButtonVisible(bool visible) = 0;
};

} // namespace kv
