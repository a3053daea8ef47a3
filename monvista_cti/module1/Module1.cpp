#include "monvista_cti/module1/Module1.h"

#include "host/ctihost/CtiConverter.h"
#include "platform/component/ComponentFactory.h"
#include "platform/component/LateBinding.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace Module1 {
namespace {

// A Tag or caption that holds a resource number: the number, else 0.
int resourceNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void replaceText(const QString& numberText, const std::function<void(const QString&)>& apply)
{
    const int id = resourceNumber(numberText);
    if (id > 0)
        apply(LoadResString(id));
}

// Adapts a late-bound log service object to the interface the component uses.
class LateBoundLog final : public LogService
{
public:
    explicit LateBoundLog(std::unique_ptr<QObject> object) : m_object(std::move(object)) {}
    void OpenLog(const QString& name) override
    {
        platform::callByName(m_object.get(), QStringLiteral("OpenLog"), {name});
    }
    void WriteLine(const QString& text) override
    {
        platform::callByName(m_object.get(), QStringLiteral("WriteLine"), {text});
    }
    void WriteMessage(const QString& text, int style) override
    {
        platform::callByName(m_object.get(), QStringLiteral("WriteMessage"), {text, style});
    }

private:
    std::unique_ptr<QObject> m_object;
};

void applyTabBar(QTabBar* bar)
{
    for (int i = 0; i < bar->count(); ++i) {
        replaceText(bar->tabText(i), [bar, i](const QString& t) { bar->setTabText(i, t); });
        replaceText(bar->tabToolTip(i), [bar, i](const QString& t) { bar->setTabToolTip(i, t); });
    }
}

void applyToolBar(QToolBar* bar)
{
    for (QAction* action : bar->actions()) {
        replaceText(action->toolTip(), [action](const QString& t) { action->setToolTip(t); });
        if (QMenu* menu = action->menu()) {
            for (QAction* entry : menu->actions())
                replaceText(tagOf(entry), [entry](const QString& t) { entry->setText(t); });
        }
    }
}

void applyTreeHeader(QTreeWidget* tree)
{
    QTreeWidgetItem* header = tree->headerItem();
    for (int col = 0; col < tree->columnCount(); ++col) {
        replaceText(header->data(col, Qt::UserRole).toString(),
                    [header, col](const QString& t) { header->setText(col, t); });
    }
}

// Every other control: the caption by a Tag above 0, the tool tip by a number of at least 1.
void applyGeneric(QWidget* control)
{
    replaceText(tagOf(control), [control](const QString& t) {
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(t);
        else if (auto* box = qobject_cast<QGroupBox*>(control))
            box->setTitle(t);
    });
    replaceText(control->toolTip(), [control](const QString& t) { control->setToolTip(t); });
}

void applyControl(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control)) {
        replaceText(tagOf(label), [label](const QString& t) { label->setText(t); });
    } else if (auto* tabs = qobject_cast<QTabBar*>(control)) {
        applyTabBar(tabs);
    } else if (auto* toolBar = qobject_cast<QToolBar*>(control)) {
        applyToolBar(toolBar);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        applyTreeHeader(tree);
    } else if (auto* tabWidget = qobject_cast<QTabWidget*>(control)) {
        for (int i = 0; i < tabWidget->count(); ++i)
            replaceText(tabWidget->tabText(i),
                        [tabWidget, i](const QString& t) { tabWidget->setTabText(i, t); });
    } else if (auto* menu = qobject_cast<QMenu*>(control)) {
        replaceText(menu->title(), [menu](const QString& t) { menu->setTitle(t); });
    } else {
        applyGeneric(control);
    }
}

} // namespace

qint32 number(const QString& text)
{
    return host::CtiConverter::roundToLong(host::CtiConverter::leadingNumber(text));
}

qint32 strictNumber(const QString& text)
{
    return host::CtiConverter::strictWholeNumber(text).value_or(0);
}

std::unique_ptr<LogService> createLogService()
{
    auto object = platform::CreateObject(QStringLiteral("CtiHost.LogService"));
    if (!object)
        return nullptr;
    return std::make_unique<LateBoundLog>(std::move(object));
}

QString tagOf(const QObject* object)
{
    return object ? object->property("Tag").toString() : QString();
}

void setTag(QObject* object, const QString& tag)
{
    object->setProperty("Tag", tag);
}

void ApplyResourceTexts(QWidget* window)
{
    if (!window)
        return;
    replaceText(tagOf(window), [window](const QString& t) { window->setWindowTitle(t); });
    for (QWidget* control : window->findChildren<QWidget*>())
        applyControl(control);
}

} // namespace Module1
