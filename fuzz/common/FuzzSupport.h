#pragma once

// What every fuzz program shares: an offscreen application, a hard stop for a broken promise,
// and a reader that splits one fuzz input into the pieces a structured target needs.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Creates the offscreen QApplication once; widgets and sockets need one.
void ensureApplication();

// A check the decoder must always pass: prints what broke and aborts, so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const QString& detail = {});
inline void check(bool ok, const char* what, const QString& detail = {})
{
    if (!ok)
        fail(what, detail);
}

// A scratch folder of this process, made once and removed at exit.
QString scratchDir();

// Takes typed pieces from the front of a fuzz input; an exhausted input gives zeros and empty parts.
class InputReader final
{
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    std::uint8_t byte();
    std::uint16_t u16();
    // Up to `max` bytes whose count is the next byte.
    QByteArray chunk(std::size_t max = 255);
    // Up to `max` bytes whose count is the next 16-bit number.
    QByteArray chunk16(std::size_t max = 65535);
    // The bytes up to the next '\n' (not included) or the end.
    QByteArray line();
    QByteArray rest();

private:
    QByteArray take(std::size_t wanted);

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Builds inputs in the form InputReader takes them apart (the seed generator writes with it).
class InputWriter final
{
public:
    void byte(std::uint8_t value) { m_bytes += char(value); }
    void u16(std::uint16_t value);
    // At most 255 (chunk) or 65535 (chunk16) bytes; the rest is cut.
    void chunk(QByteArrayView bytes);
    void chunk16(QByteArrayView bytes);
    void raw(QByteArrayView bytes) { m_bytes += bytes; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The work numbers the host-records target monitors; the seed generator asks the centre for them.
inline constexpr std::uint16_t kMonitoredWorkNos[] = {1001, 1002, 1002, 1005, 1010};

} // namespace fuzz
