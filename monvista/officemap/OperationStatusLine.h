#pragma once
// Where an office map announces a supervisor operation it carried out: the monitor window's status
// line. The window implements it and hands itself to each map it opens, so that the map, below the
// window, needs nothing of it.

class QString;

class OperationStatusLine
{
public:
    // paintNow: paint before returning, as a host call that blocks the event loop may follow.
    virtual void ShowOperationText(const QString& text, bool paintNow) = 0;

protected:
    ~OperationStatusLine() = default;
};
