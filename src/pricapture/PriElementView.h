#pragma once
// The octets of one Q.931 information element as its detail decoder sees
// them: positions are counted from the identifier (2 is octet 3, 3 is octet
// 4, ...), and only octets inside both the element (its length octet) and the
// record can be read. A decoder that needs an octet that is not there stops
// and the element is marked incomplete.

#include <cstdint>

namespace kv::pri {

class TextWriter;

class ElementView {
public:
    ElementView(const std::uint8_t* identifier, int length, int present)
        : d_(identifier), length_(length), present_(present)
    {
    }

    std::uint8_t identifier() const { return d_[0]; }
    // The length octet as read (0-255).
    int length() const { return length_; }
    // Whether octet k (counted from the identifier) can be read.
    bool has(int k) const { return k < present_; }
    // Like has(), but an octet the layout requires: when it is missing the
    // element is marked incomplete.
    bool need(int k)
    {
        if (k < present_)
            return true;
        incomplete = true;
        return false;
    }
    std::uint8_t operator[](int k) const { return d_[k]; }

    bool incomplete = false;

private:
    const std::uint8_t* d_;
    int length_;
    int present_;
};

// Appends the detail lines of the element (each the five-blank indent, its
// text, CR LF) for the identifiers that have them; others get none.
void DecodeElementDetails(std::uint8_t identifier, ElementView& element, TextWriter& out);

} // namespace kv::pri
