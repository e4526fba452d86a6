/*
 * Builds a plain QLabel and installs the shared accessibility support for it.
 */
#include "ui/controls/CCaptionedLabel.h"

#include "ui/controls/ControlsAccessibility.h"

CCaptionedLabel::CCaptionedLabel(QWidget* parent)
    : QLabel(parent)
{
    InstallControlsAccessibility();
}

CCaptionedLabel::~CCaptionedLabel() = default;
