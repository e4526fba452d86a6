#include "ui/controls/CDIBStatic.h"

#include <QMouseEvent>
#include <QPainter>

CDIBStatic::CDIBStatic(QWidget* parent)
    : QFrame(parent)
{
}

CDIBStatic::~CDIBStatic() = default;

bool CDIBStatic::LoadFile(const std::string&)
{
    return false;
}

void CDIBStatic::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(contentsRect(), Qt::lightGray);
    QFrame::paintEvent(event);
}

void CDIBStatic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QFrame::mousePressEvent(event);
}
