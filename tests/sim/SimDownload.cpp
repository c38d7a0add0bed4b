#include "sim/SimDownload.h"

namespace kvsim {

namespace {
std::optional<qint64> hexNumber(const QByteArray& text, int digits)
{
    if (text.size() != digits)
        return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 16);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QByteArray hexOf(const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(bytes.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = digits[b >> 4];
        out[2 * i + 1] = digits[b & 15];
    }
    return out;
}
} // namespace

char SimDownload::GeneratedByte(std::int64_t i, int seed)
{
    std::uint64_t x = std::uint64_t(i) * 0x9E3779B97F4A7C15ull + std::uint64_t(seed) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return char(x * 0x94D049BB133111EBull >> 56);
}

QByteArray SimDownload::GeneratedBytes(int size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = GeneratedByte(i, seed);
    return out;
}

void SimDownload::addFault(const QByteArray& word, const SimDownloadFault& fault, int count, int skip)
{
    for (int i = 0; i < count; ++i)
        faults_[word] << Planned{fault, i == 0 ? skip : 0};
}

void SimDownload::addGeneratedFile(const QByteArray& name, std::int64_t size, int seed)
{
    generated_[name] = Generated{size, seed};
}

bool SimDownload::takeFault(const QByteArray& word, SimDownloadFault& fault)
{
    auto it = faults_.find(word);
    if (it == faults_.end() || it.value().isEmpty())
        return false;
    Planned& next = it.value().first();
    if (next.skip > 0) {
        --next.skip;
        return false;
    }
    fault = next.fault;
    it.value().removeFirst();
    return true;
}

QByteArray SimDownload::withFault(const QByteArray& word, const QByteArray& good)
{
    SimDownloadFault f;
    if (!takeFault(word, f))
        return good;
    const QByteArray half = good.left(good.size() / 2);
    switch (f.kind) {
    case SimDownloadFault::Reply:
        return f.text;
    case SimDownloadFault::Silent:
        return SimUnit::NoReply;
    case SimDownloadFault::JunkLine:
        return "JUNK LINE 0123\r\n" + good;
    case SimDownloadFault::Cut:
        return half;
    case SimDownloadFault::CutSilent:
        if (chain)
            chain->sendRaw(half);
        return SimUnit::NoReply;
    case SimDownloadFault::BadCharacter: {
        QByteArray bad = good;
        if (f.position >= 0 && f.position < bad.size())
            bad[f.position] = f.character;
        return bad;
    }
    case SimDownloadFault::LowerCase:
        return good.toLower();
    case SimDownloadFault::ExtraDigits:
        return good + "00";
    case SimDownloadFault::Chunks:
        if (chain) {
            chain->knobs.chunkOnce = std::max(1, f.count);
            chain->knobs.chunkOnceDelayMs = f.delayMs;
        }
        return good;
    case SimDownloadFault::Disconnect:
        if (chain)
            chain->sendRaw((good + Prompt).left(f.count), 0, true);
        return SimUnit::NoReply;
    case SimDownloadFault::Delay:
        if (chain)
            chain->sendRaw(good + Prompt, f.delayMs);
        return SimUnit::NoReply;
    case SimDownloadFault::DuplicatePrompt:
        return good + Prompt;
    }
    return good;
}

QByteArray SimDownload::fget(const QByteArray& arg)
{
    ++fgetCount;
    const QList<QByteArray> parts = arg.split(' ');
    if (parts.size() != 3)
        return "BC";
    const auto offset = hexNumber(parts[0], 8);
    const auto length = hexNumber(parts[1], 8);
    if (!offset || !length || *length > 1024 * 1024)
        return "BC";
    const QByteArray& name = parts[2];
    hasStaged_ = false;
    if (auto g = generated_.find(name); g != generated_.end()) {
        staged_ = QByteArray(*length, '\0');
        const qint64 end = std::min<qint64>(*offset + *length, g->size);
        for (qint64 i = *offset; i < end; ++i)
            staged_[i - *offset] = GeneratedByte(i, g->seed);
    } else {
        if (!flash)
            return "FN";
        if (auto cut = shortenAtFget.find(name); cut != shortenAtFget.end()) {
            for (SimFlashFile& f : flash->files)
                if (f.name == name)
                    f.content.truncate(cut.value());
            shortenAtFget.erase(cut);
        }
        const SimFlashFile* f = flash->file(name);
        if (!f)
            return "FN";
        staged_ = f->content.mid(*offset, *length);
        staged_.append(QByteArray(*length - staged_.size(), '\0'));
    }
    hasStaged_ = true;
    stagedName_ = name;
    return name;
}

QByteArray SimDownload::fupl(const QByteArray& arg)
{
    ++fuplCount;
    const QList<QByteArray> parts = arg.split(' ');
    if (parts.size() != 2)
        return "BC";
    const auto offset = hexNumber(parts[0], 4);
    const auto length = hexNumber(parts[1], 4);
    if (!offset || !length)
        return "BC";
    if (!hasStaged_)
        return "ND";
    QByteArray bytes = staged_.mid(*offset, *length);
    bytes.append(QByteArray(*length - bytes.size(), '\0'));
    QByteArray hex = hexOf(bytes);
    if (lowerCaseAlways)
        hex = hex.toLower();
    return hex;
}

QByteArray SimDownload::answer(const QByteArray& word, const QByteArray& arg)
{
    if (flash && !flash->present)
        return "ND";
    if (word == "fget")
        return withFault(word, fget(arg));
    if (word == "fupl") {
        const QByteArray out = withFault(word, fupl(arg));
        if (keepReplies) {
            fuplReplies << (out == SimUnit::NoReply ? QByteArray() : out);
            fuplReplyFiles << stagedName_;
        }
        return out;
    }
    if (word == "fsiz") {
        if (auto g = generated_.find(arg); g != generated_.end()) {
            const auto n = std::uint32_t(g->size);
            auto hex2 = [](std::uint32_t v) { return QByteArray::number(v & 0xFF, 16).toUpper().rightJustified(2, '0'); };
            return arg + " $" + hex2(n) + " $" + hex2(n >> 8) + " $" + hex2(n >> 16) + " $" + hex2(n >> 24);
        }
        return flash ? flash->answer(word, arg) : QByteArray("FN");
    }
    return word + "?";
}

std::shared_ptr<SimDownload> installDownload(SimChain& chain, int unitIndex, std::shared_ptr<SimFlash> flash)
{
    auto download = std::make_shared<SimDownload>(std::move(flash));
    download->chain = &chain;
    SimUnit& unit = chain.unit(unitIndex);
    for (const QByteArray word : {"fget", "fupl", "fsiz"})
        unit.setHandler(word, [download, word](const QByteArray& arg) { return download->answer(word, arg); });
    return download;
}

} // namespace kvsim
