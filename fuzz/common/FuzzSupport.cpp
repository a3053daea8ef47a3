/*
 * Sets up the process for a fuzz run and converts between raw input bytes and typed pieces. The
 * reader moves one position forward through memory it does not own, so that memory must outlive
 * it, and the order of the calls decides what each byte means. The writer produces the same
 * layout, with counts in front and 16-bit numbers low byte first. Broken checks, fatal Qt messages
 * and a missing scratch folder all end in the same abort.
 */
#include "fuzz/common/FuzzSupport.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

namespace {

// Qt's warnings (an offscreen window cannot be raised, ...) would drown the fuzzer's own output.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        fail("Qt fatal message", message);
}

} // namespace

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Handler and platform name must be set before the constructor below, which reads the platform
    // and may already print.
    qInstallMessageHandler(quietMessages);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Lives until exit: libFuzzer leaves through exit(), never back through main.
    new QApplication(argc, argv);
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

QString scratchDir()
{
    // The static's destructor removes the folder at a normal exit; abort() skips it, so a failed
    // check leaves the folder behind.
    static std::unique_ptr<QTemporaryDir> dir = [] {
        auto made = std::make_unique<QTemporaryDir>();
        if (!made->isValid())
            fail("no scratch folder", made->errorString());
        return made;
    }();
    return dir->path();
}

std::uint8_t InputReader::byte()
{
    return m_pos < m_size ? m_data[m_pos++] : 0;
}

std::uint16_t InputReader::u16()
{
    // The low byte is read in its own statement, as the operands of | have no fixed order: 34 12
    // gives 0x1234.
    const std::uint16_t low = byte();
    return std::uint16_t(low | (byte() << 8));
}

QByteArray InputReader::chunk(std::size_t max)
{
    // A count above max is still used up, but the bytes beyond max stay for the next read.
    return take(std::min<std::size_t>(byte(), max));
}

QByteArray InputReader::chunk16(std::size_t max)
{
    return take(std::min<std::size_t>(u16(), max));
}

QByteArray InputReader::take(std::size_t wanted)
{
    const std::size_t n = std::min(wanted, m_size - std::min(m_pos, m_size));
    QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
    m_pos += n;
    return out;
}

QByteArray InputReader::line()
{
    const std::size_t start = std::min(m_pos, m_size);
    std::size_t end = start;
    while (end < m_size && m_data[end] != '\n')
        ++end;
    // Steps over the newline, so "ab\ncd" gives "ab" and then "cd".
    m_pos = end < m_size ? end + 1 : end;
    return QByteArray(reinterpret_cast<const char*>(m_data + start), qsizetype(end - start));
}

QByteArray InputReader::rest()
{
    const std::size_t start = std::min(m_pos, m_size);
    m_pos = m_size;
    return QByteArray(reinterpret_cast<const char*>(m_data + start), qsizetype(m_size - start));
}

void InputWriter::u16(std::uint16_t value)
{
    byte(std::uint8_t(value & 0xFF));
    byte(std::uint8_t(value >> 8));
}

void InputWriter::chunk(QByteArrayView bytes)
{
    // The count is that of the cut bytes: 300 bytes become the count 255 and 255 bytes.
    const QByteArrayView cut = bytes.first(std::min<qsizetype>(bytes.size(), 255));
    byte(std::uint8_t(cut.size()));
    raw(cut);
}

void InputWriter::chunk16(QByteArrayView bytes)
{
    const QByteArrayView cut = bytes.first(std::min<qsizetype>(bytes.size(), 65535));
    u16(std::uint16_t(cut.size()));
    raw(cut);
}

} // namespace fuzz
