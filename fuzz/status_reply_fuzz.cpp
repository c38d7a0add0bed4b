// libFuzzer target over the status decoder: any reply text, decoded into
// panels that keep what they are given, under each framing and monitor mode.
//
// The decoder's own source is compiled into this target so that libFuzzer sees
// its coverage. The first byte of the input chooses the framing, the monitor
// mode and whether the link is up; the rest is the reply as received.

#include "link/StatusPoll.cpp"

#include <QHash>
#include <cstdint>
#include <cstdlib>

namespace {

struct NullSerial : kv::SerialLine {
    int open(const QString&, int) override { return kv::PortError::PortMissing; }
    void close() override {}
    bool isOpen() const override { return false; }
    void setRts(bool) override {}
    bool dsrHolding() const override { return true; }
    int bytesWaiting() override { return 0; }
    std::optional<QByteArray> readAll() override { return QByteArray(); }
    bool write(const QByteArray&) override { return true; }
    void waitForInput(int) override {}
};

struct NullSocket : kv::SocketLine {
    int connectTo(const QString&, int) override { return 0; }
    int state() const override { return kv::SocketState::Closed; }
    void close() override {}
    qint64 bytesReceived() override { return 0; }
    QByteArray readAll() override { return {}; }
    bool send(const QByteArray&) override { return true; }
};

struct NullUi : kv::UiServices {
    int ShowMessageBox(double, double, int, const QString&, const QString&, const QString&,
                       const QString&) override
    {
        return 0;
    }
    void ShowPlatformMessage(kv::MessageIcon, const QString&, const QString&) override {}
    void SetPointer(kv::Pointer) override {}
    void CloseMessageBox() override {}
};

struct KeptResults : kv::ResultsView {
    QHash<QPair<int, int>, QString> texts;
    std::uint32_t bar = 0;
    QString text(Label l, int i) const override { return texts.value({int(l), i}); }
    void setText(Label l, int i, const QString& t) override { texts[{int(l), i}] = t; }
    std::uint32_t barColour() const override { return bar; }
    void setBarColour(std::uint32_t c) override { bar = c; }
};

struct KeptEvents : kv::EventsView {
    int min = 0, max = 0, value = 0;
    std::uint32_t bar = 0;
    int scrollMinimum() const override { return min; }
    int scrollMaximum() const override { return max; }
    int scrollValue() const override { return value; }
    void setScrollMinimum(int v) override { min = v; }
    void setScrollMaximum(int v) override { max = v; }
    void setScrollValue(int v) override { value = v; }
    std::uint32_t captionBarColour() const override { return bar; }
    void setCaptionBarColour(std::uint32_t c) override { bar = c; }
    void setGaugeValue(int) override {}
    void clearRows() override {}
};

struct Shell : kv::StatusPollShell {
    int framingMode = 0;
    int FramingMode() const override { return framingMode; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static NullSerial serial;
    static NullSocket socket;
    static NullUi ui;
    kv::ProgramState state;
    kv::LinkEngine engine(state, serial, socket, ui);
    kv::StatusPoll poll(engine);
    KeptResults results;
    KeptEvents events;
    Shell shell;
    shell.framingMode = data[0] % 3;
    poll.setShell(&shell);
    poll.setResultsView(&results);
    poll.setEventsView(&events);
    state.unit.LinkEstablished = (data[0] & 0x80) != 0;
    state.unit.PollCommand[5] = char('0' + (data[0] >> 2) % 7);

    engine.ReceiveBuffer = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    poll.DecodeStatusReply();
    if (state.events.EventCount < 0 || state.events.EventCount > 200)
        std::abort();
    return 0;
}
