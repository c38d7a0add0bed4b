#pragma once
// A small append-only writer over a QByteArray for the frame texts: it works
// on the array's whole capacity with a raw pointer and sets the array's size
// once when it is done, so building a text costs no allocation once the array
// has grown to the size of the largest text.

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kv::pri {

class TextWriter {
public:
    // Appends after the array's current content.
    explicit TextWriter(QByteArray& out, qsizetype reserve = 2048)
        : out_(out), n_(out.size())
    {
        if (out_.capacity() < n_ + reserve)
            out_.reserve(n_ + reserve);
        out_.resize(out_.capacity());
        d_ = out_.data();
        cap_ = out_.size();
    }
    ~TextWriter() { out_.resize(n_); }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    qsizetype size() const { return n_; }
    // Cuts the text back to n characters (n no larger than the current size).
    void truncate(qsizetype n) { n_ = n; }

    void put(char c)
    {
        if (n_ == cap_)
            grow(1);
        d_[n_++] = c;
    }
    void put(const char* s, qsizetype len)
    {
        if (len <= 0)
            return; // an empty view may carry no pointer at all
        if (cap_ - n_ < len)
            grow(len);
        std::memcpy(d_ + n_, s, static_cast<std::size_t>(len));
        n_ += len;
    }
    void put(std::string_view s) { put(s.data(), static_cast<qsizetype>(s.size())); }
    template <std::size_t N>
    void lit(const char (&s)[N]) { put(s, static_cast<qsizetype>(N - 1)); }

    void blanks(qsizetype count)
    {
        if (count <= 0)
            return;
        if (cap_ - n_ < count)
            grow(count);
        std::memset(d_ + n_, ' ', static_cast<std::size_t>(count));
        n_ += count;
    }
    void crlf() { put("\r\n", 2); }

    // Decimal, no leading zeros, no sign. Returns the number of digits.
    int dec(unsigned v)
    {
        char buf[10];
        int k = 0;
        do {
            buf[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (cap_ - n_ < k)
            grow(k);
        for (int i = k; i-- > 0;)
            d_[n_++] = buf[i];
        return k;
    }
    // Decimal left-aligned in a field of `width`, blanks after it.
    void decField(unsigned v, int width) { blanks(width - dec(v)); }
    // Decimal with a leading "0" below 10.
    void dec2(unsigned v)
    {
        if (v < 10)
            put('0');
        dec(v);
    }
    // Two upper-case hexadecimal digits.
    void hex2(std::uint8_t v)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        if (cap_ - n_ < 2)
            grow(2);
        d_[n_++] = kHex[v >> 4];
        d_[n_++] = kHex[v & 0x0F];
    }
    // Upper-case hexadecimal without leading zeros (0 shows as "0").
    void hex(std::uint8_t v)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        if (v >= 0x10)
            put(kHex[v >> 4]);
        put(kHex[v & 0x0F]);
    }

private:
    void grow(qsizetype need)
    {
        out_.resize(n_);
        out_.reserve(2 * (n_ + need) + 256);
        out_.resize(out_.capacity());
        d_ = out_.data();
        cap_ = out_.size();
    }

    QByteArray& out_;
    char* d_ = nullptr;
    qsizetype n_ = 0;
    qsizetype cap_ = 0;
};

} // namespace kv::pri
