#pragma once
// Lines and a user interface that do nothing: for decoders run outside a link
// (benchmarks, fuzz targets).

#include "core/UiServices.h"
#include "link/Lines.h"

namespace kvtest {

struct NullSerialLine : kv::SerialLine {
    int open(const QString&, int) override { return kv::PortError::PortMissing; }
    void close() override {}
    bool isOpen() const override { return false; }
    void setRts(bool) override {}
    bool dsrHolding() const override { return true; }
    int bytesWaiting() override { return 0; }
    std::optional<QByteArray> readAll() override { return QByteArray(); }
    bool write(const QByteArray&) override { return true; }
};

struct NullSocketLine : kv::SocketLine {
    int connectTo(const QString&, int) override { return 0; }
    int state() const override { return kv::SocketState::Closed; }
    void close() override {}
    qint64 bytesReceived() override { return 0; }
    QByteArray readAll() override { return {}; }
    bool send(const QByteArray&) override { return true; }
};

// Every message box answers as closed by the program.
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

} // namespace kvtest
