#pragma once

// The colours one of the window's trees paints with: the desktop's, or a background of
// the window's own with the text and selection colours that read on it. A tree without
// the focus draws its selection in quieter colours than the focused one, so that the
// user sees which tree the keys act on.

#include "core/controls/ColorRef.h"

#include <QObject>

#include <optional>

class QTreeWidget;

class CTreeColours final : public QObject
{
public:
    explicit CTreeColours(QTreeWidget& tree);

    // A background of the window's own, with black or white text and fixed selection colours.
    void SetBackground(COLORREF back);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    QTreeWidget& m_tree;
    std::optional<COLORREF> m_crBack;
};
