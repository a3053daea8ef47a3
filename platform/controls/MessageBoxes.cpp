#include "platform/controls/MessageBoxes.h"

#include "platform/core/Unattended.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace platform {

namespace {

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// Ok is the only button from qtButtons without a case of its own, so the default stands for it.
MsgAnswer fromQt(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        return MsgAnswer::Ok;
    }
}

// Held in a function-local static. While it is unset, the dialogs keep the button texts that Qt
// gives them.
std::optional<ControlLanguage>& buttonLanguage()
{
    static std::optional<ControlLanguage> language;
    return language;
}

void nameButtons(QMessageBox& box, ControlLanguage language)
{
    const std::pair<QMessageBox::StandardButton, ControlText> names[] = {
        {QMessageBox::Ok, ControlText::ButtonOk},
        {QMessageBox::Cancel, ControlText::ButtonCancel},
        {QMessageBox::Yes, ControlText::ButtonYes},
        {QMessageBox::No, ControlText::ButtonNo},
    };
    for (const auto& [button, text] : names) {
        // button() returns null for a button the box does not have, so one list of names serves
        // every button set.
        if (QAbstractButton* shown = box.button(button))
            shown->setText(controlText(text, language));
    }
}

// With nobody to ask, nothing is confirmed: what an OK box reports stands, a question is declined.
MsgAnswer unattendedAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
        return MsgAnswer::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return MsgAnswer::Ok;
}

class QtMessageBoxes final : public MessageBoxes
{
public:
    MsgAnswer show(QWidget* parent, const QString& text, const QString& title, MsgButtons buttons,
                   MsgIcon icon) override
    {
        if (tellUnattended(title.isEmpty() ? text : title + QStringLiteral(": ") + text))
            return unattendedAnswer(buttons);
        QMessageBox box(qtIcon(icon), title.isEmpty() ? QApplication::applicationName() : title, text,
                        qtButtons(buttons), parent);
        if (const auto language = buttonLanguage())
            nameButtons(box, *language);
        return fromQt(box.exec());
    }

    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& initial) override
    {
        if (tellUnattended(title + QStringLiteral(": ") + label))
            return std::nullopt;
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setTextValue(initial);
        if (const auto language = buttonLanguage()) {
            dialog.setOkButtonText(controlText(ControlText::ButtonOk, *language));
            dialog.setCancelButtonText(controlText(ControlText::ButtonCancel, *language));
        }
        return dialog.exec() == QDialog::Accepted ? std::optional<QString>(dialog.textValue()) : std::nullopt;
    }

    std::optional<QString> askSaveFileName(QWidget* parent, const QString& title,
                                           const QString& filter) override
    {
        if (tellUnattended(title))
            return std::nullopt;
        const QString name = QFileDialog::getSaveFileName(parent, title, QString(), toQtFileFilter(filter));
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
};

QtMessageBoxes& qtProvider()
{
    static QtMessageBoxes provider;
    return provider;
}

MessageBoxes*& installed()
{
    static MessageBoxes* provider = nullptr;
    return provider;
}

} // namespace

MessageBoxes& MessageBoxes::current()
{
    return installed() ? *installed() : qtProvider();
}

// Handing back the previous provider lets ScopedMessageBoxes restore it. Nested scopes must
// therefore end in reverse order.
MessageBoxes* MessageBoxes::install(MessageBoxes* provider)
{
    return std::exchange(installed(), provider);
}

void setMessageBoxLanguage(std::optional<ControlLanguage> language)
{
    buttonLanguage() = language;
}

std::optional<ControlLanguage> messageBoxLanguage()
{
    return buttonLanguage();
}

MsgAnswer msgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title, QWidget* parent)
{
    return MessageBoxes::current().show(parent, text, title, buttons, icon);
}

QString toQtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Takes the parts in pairs; a last description without a pattern is left out. "VoiceFile
    // (*.wav)|*.wav|All|*.*" gives "VoiceFile (*.wav)", kept because it already has a bracket, and
    // "All (*.*)", joined by ";;".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        entries << (description.contains(QLatin1Char('('))
                        ? description
                        : description + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace platform
