/*
 * Supplies the graphics tests with a surface and with helpers that build seats, status records and
 * figures. Figures sit in two containers: one owns them, the other is the plain list handed to the
 * surface. Redraws are posted, so a test calls deliver before it looks at their effect.
 */
#pragma once
// A map surface on an 800 x 600 parent, with figures made from a few fields of the status record.

#include "monvista/graphics/UnitBaseImage.h"
#include "monvista/graphics/UnitTShapeEx.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class GraphicsTest : public ::testing::Test
{
protected:
    GraphicsTest()
    {
        parent.resize(800, 600);
        surface = new TScrollBoxEx(&parent);
        surface->SetFigures(&figures);
    }
    ~GraphicsTest() override
    {
        // The list holds raw pointers, so it is emptied before the figures are deleted; the
        // surface is still alive at this point.
        figures.clear();
        owned.clear();
    }

    static TAgentStatusRec record(quint16 status, quint16 workNo = 0, const QString& name = QString())
    {
        TAgentStatusRec r;
        r.setStatus(status);
        r.setWorkNo(workNo);
        r.setName(name);
        return r;
    }
    static AF_Seat seat(int x, int y, quint32 ip = 0x281E140A, const QString& description = QString())
    {
        AF_Seat s;
        s.OfficeID = 1;
        s.IP = ip;
        s.Description = description;
        s.PosX = x;
        s.PosY = y;
        return s;
    }

    TAgentImage* addFigure(int x, int y, quint16 status, quint16 workNo = 0, const QString& name = QString())
    {
        owned.push_back(std::make_unique<TAgentImage>(surface));
        // The figure lives on the heap, so this pointer stays valid when the vector grows.
        TAgentImage* f = owned.back().get();
        f->SetSeat(seat(x, y));
        f->SetStatus(record(status, workNo, name));
        figures.append(f);
        return f;
    }

    // Handles every posted message of the surface.
    static void deliver() { QCoreApplication::sendPostedEvents(nullptr, 0); }

    // The mask drops the alpha byte, so the result compares directly with statusRgb.
    QRgb pixel(int x, int y) const { return surface->Buffer().pixel(x, y) & 0xFFFFFF; }
    QRgb statusRgb(int status) const
    {
        return ToQColor(surface->Style().StatusColor(status)).rgb() & 0xFFFFFF;
    }

    QWidget parent;
    TScrollBoxEx* surface;
    TScrollBoxEx::TFigureList figures;
    std::vector<std::unique_ptr<TAgentImage>> owned;
};
