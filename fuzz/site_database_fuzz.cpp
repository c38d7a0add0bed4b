// libFuzzer target over opening a site database: the input is written as the
// file and opened; when it is accepted, its sites are listed, a site is
// added, and it and the file's first site are changed and removed. A file is either refused with a reason or read
// within its bounds; nothing crashes or runs away.

#include "connection/SiteDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
// The application object is never destroyed: libFuzzer ends with exit(), by
// which time the SQL driver's globals are gone and ~QCoreApplication faults.
QCoreApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    app = new QCoreApplication(*argc, *argv);
    dir = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = dir->filePath("KELVARA.MDB");
    QFile::remove(path);
    QFile::remove(path + "-journal");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    kv::SiteDatabase db;
    if (db.open(path) == kv::SiteDatabase::OpenResult::Failed) {
        if (db.errorText().isEmpty())
            std::abort();
        return 0;
    }
    if (const auto list = db.entries()) {
        if (list->size() > kv::MaxSiteRows)
            std::abort();
        for (const kv::SiteEntry& e : *list)
            if (e.site.size() > kv::MaxSiteTextLength || e.number.size() > kv::MaxSiteTextLength
                || e.notes.size() > kv::MaxSiteNotesLength)
                std::abort();
    }
    (void)db.insert({"Fuzz Site", "5551234", "notes"});
    // The file's first row and the one added are changed and removed by the
    // rows they were read from; a row removed is found no more.
    if (const auto list = db.entries())
        for (const kv::SiteEntry& e : *list)
            if (&e == &list->front() || e.site == "Fuzz Site") {
                (void)db.update(e.key, "5559876", "changed");
                if (db.remove(e.key) == kv::SiteDatabase::Change::Done
                    && db.update(e.key, "5550000", std::nullopt) == kv::SiteDatabase::Change::Done)
                    std::abort();
            }
    return 0;
}
