/*
 * Supplies Qt's accessibility layer with interfaces for the program's own controls. A factory
 * picks the interface by class name; CStaticAccessible then builds its answers from the widget's
 * current caption, text, colour and focus policy each time it is asked. The factory has to be
 * installed before it can serve a control, which InstallControlsAccessibility does once.
 */
#include "ui/controls/ControlsAccessibility.h"

#include "core/controls/ColorRef.h"
#include "ui/controls/CColorStaticST.h"
#include "ui/controls/CDIBStatic.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>

namespace {

bool ActsOnClick(const QWidget* widget)
{
    // Only the controls that act on a click take the focus.
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// The separator appears only between two parts that both have text: "Status" and "Done" give
// "Status: Done", while "Status" alone stays "Status".
QString Join(const QString& caption, const QString& text)
{
    if (caption.isEmpty())
        return text;
    if (text.isEmpty())
        return caption;
    return caption + QStringLiteral(": ") + text;
}

// A label, a coloured label or a picture: name from caption and text, the meaning of the
// colours as description, and Press for those that act on a click.
class CStaticAccessible final : public QAccessibleWidget
{
public:
    // The role is settled here, at construction; the actions look at the focus policy on each
    // call.
    CStaticAccessible(QWidget* widget, QAccessible::Role plainRole)
        : QAccessibleWidget(widget, ActsOnClick(widget) ? QAccessible::Button : plainRole)
    {
    }

    QString text(QAccessible::Text type) const override
    {
        const auto* label = qobject_cast<const QLabel*>(widget());
        switch (type) {
        case QAccessible::Name:
            return Join(widget()->accessibleName(), label ? label->text() : QString());
        case QAccessible::Description: {
            const QString meaning = Meaning();
            const QString own = widget()->accessibleDescription();
            return own.isEmpty() ? meaning : Join(own, meaning);
        }
        default:
            return QAccessibleWidget::text(type);
        }
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (ActsOnClick(widget()))
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && ActsOnClick(widget()) && widget()->isEnabled()) {
            // Invoked by name through the meta-object, so one call serves unrelated widget
            // classes; it finds "clicked" only if the class declares it as a signal, slot or
            // invokable method.
            QMetaObject::invokeMethod(widget(), "clicked");
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    QString Meaning() const
    {
        const auto* coloured = qobject_cast<const CColorStaticST*>(widget());
        if (!coloured)
            return {};
        // The background colour alone decides the meaning; a colour outside these three adds
        // nothing to the description.
        switch (coloured->GetBackColor()) {
        case kColorGreen:
            return QCoreApplication::translate("ControlsAccessibility", "Good");
        case kColorRed:
            return QCoreApplication::translate("ControlsAccessibility", "Not available");
        case kColorYellow:
            return QCoreApplication::translate("ControlsAccessibility", "In progress");
        default:
            return {};
        }
    }
};

// Qt tries the class name of the object first and then those of its base classes. Null means that
// this factory has no interface for the name, and Qt goes on looking.
QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("CColorStaticST"))
        return new CStaticAccessible(widget, QAccessible::StaticText);
    if (className == QLatin1String("CDIBStatic"))
        return new CStaticAccessible(widget, QAccessible::Graphic);
    if (className == QLatin1String("CAnimateCtrl"))
        return new QAccessibleWidget(widget, QAccessible::Animation);
    if (className == QLatin1String("CCaptionedLabel"))
        return new CStaticAccessible(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

void InstallControlsAccessibility()
{
    // A static local is initialised once, even with several threads calling, so repeated calls do
    // not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}
