#pragma once

// A picture area that shows a BMP file fitted into it (placeholder: a light grey area
// until the bitmap reader lands).

#include <QFrame>

#include <string>

class CDIBStatic : public QFrame
{
    Q_OBJECT

public:
    explicit CDIBStatic(QWidget* parent = nullptr);
    ~CDIBStatic() override;

    bool LoadFile(const std::string& path);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
