#pragma once

namespace platform {

// Shows the wait cursor for its lifetime. Nests; does nothing without a QGuiApplication or off
// the application's thread.
class HourglassCursor final
{
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

private:
    bool m_active = false;
};

} // namespace platform
