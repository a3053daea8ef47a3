#pragma once
// One byte in a shared file mapping that tells whether the saver is inside a save. The page
// outlives a kill -9, so the test can tell afterwards where the kill met the saver.

#include <QFile>
#include <QString>

class SavePhase final
{
public:
    explicit SavePhase(const QString& path) : m_file(path)
    {
        if (m_file.open(QIODevice::ReadWrite | QIODevice::Truncate) && m_file.write("0", 1) == 1 &&
            m_file.flush())
            m_byte = m_file.map(0, 1);
    }
    SavePhase(const SavePhase&) = delete;
    SavePhase& operator=(const SavePhase&) = delete;

    bool isValid() const { return m_byte != nullptr; }
    void set(bool saving) { *m_byte = saving ? '1' : '0'; }

private:
    QFile m_file;
    uchar* m_byte = nullptr;
};
