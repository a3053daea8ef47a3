#pragma once

// The registry of component classes: ProgID -> library file, kept as a JSON file in a folder
// shared by the programs of one installation.

#include "platform/component/ComponentExport.h"

#include <QString>
#include <QStringList>

namespace platform {

class PLATFORM_COMPONENT_EXPORT ComponentRegistry final
{
public:
    explicit ComponentRegistry(QString folder = defaultFolder());

    // The folder set with setDefaultFolder, else $MONVISTA_COMPONENT_REGISTRY, else the user's
    // configuration folder "Monvista".
    static QString defaultFolder();
    static void setDefaultFolder(const QString& folder);
    // ProgIDs as COM accepts them: a letter first, then letters, digits and "_", with at least
    // one "." between parts, at most 39 characters.
    static bool isValidProgId(const QString& progId);

    QString folder() const { return m_folder; }
    QString fileName() const;

    bool registerClass(const QString& progId, const QString& libraryPath, QString* error = nullptr) const;
    bool unregisterClass(const QString& progId, QString* error = nullptr) const;
    // ProgIDs compare without regard to case; empty when the class is not registered.
    QString libraryOf(const QString& progId) const;
    QStringList progIds() const;

private:
    QString m_folder;
};

} // namespace platform
