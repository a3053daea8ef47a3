#pragma once
// TfrmSkiNameTable ("技能队列对照表"): the tool window that explains the entry numbers of the
// work-group skill chart. Its button docks it onto that chart (top right corner) and floats it
// again at the same place on the screen.

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <array>

class QPlainTextEdit;
class QToolButton;

class TfrmSkiNameTable final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSkiNameTable(QWidget* parent = nullptr);

    // The chart the window docks onto (the monitor window's ChartTeamStatus).
    void setDockTarget(QWidget* target) { m_dockTarget = target; }
    // Shows the window floating, centred on owner, or as it stands when docked.
    void ShowBeside(QWidget* owner);
    // 0 floating, 1 docked (the button's tag).
    int Docked() const { return m_buttonTag; }
    // Glyph the button shows: 0 dock, 1 undock.
    int ButtonGlyph() const { return m_glyph; }

    void Button1Click();

    QToolButton* Button1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // ImageList1: 0 dock, 1 undock.
    std::array<QIcon, 2> ImageList1;

private:
    void setGlyph(int index);

    QPointer<QWidget> m_dockTarget;
    int m_buttonTag = 0;
    int m_glyph = 0;
};
