// libFuzzer target over the remote-file readers: the listing, the date and
// size replies, the drive status decision and the flash-drive information.
//
// The readers' source is compiled into this target so that libFuzzer sees its
// coverage. The first byte chooses the reader.

#include "remotefiles/RemoteFileReplies.cpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] & 0x03) {
    case 0: {
        const kv::Listing l = kv::ParseDirectoryListing(text);
        if (l.entries.size() > kv::MaxListedFiles)
            std::abort();
        for (const kv::RemoteDirEntry& e : l.entries) {
            if (e.usable != kv::IsUsableRemoteFileName(e.name))
                std::abort();
            for (QChar c : e.line())
                if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
                    std::abort(); // a line of the list never holds a control character
        }
        (void)kv::FillFileList(l.entries, data[0] & 0x04, data[0] & 0x08);
        break;
    }
    case 1: {
        const QByteArray cleaned = kv::CleanFileReply(text, "KVA_0001.DAT");
        if (kv::FileDateText(cleaned).size() != 19)
            std::abort();
        if (const auto s = kv::FileSizeOf(cleaned); s && *s < 0)
            std::abort();
        break;
    }
    case 2: {
        kv::DriveInfo info;
        QByteArray buffer = text;
        kv::ReadDriveInfo(buffer, info);
        if (buffer.contains("\r\n") || buffer.size() > 4096)
            std::abort();
        for (const auto& v : {info.capacity, info.freeSpace})
            if (v && (*v < 0 || kv::ScaledSizeText(*v, true).value.size() > 20))
                std::abort();
        break;
    }
    default: {
        kv::RemoteFileState r;
        r.DriveStatus = text.left(8);
        r.DriveStatusUnusable = data[0] & 0x04;
        r.DriveStatusRejected = data[0] & 0x08;
        (void)kv::DecideDriveStatus(r, data[0] & 0x10);
        break;
    }
    }
    return 0;
}
