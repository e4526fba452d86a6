#pragma once

// The help host's interface on the session bus, com.trovent.T7HelpView1 on the object "/":
// each method hands its call to the viewer's target and answers (b ok, s message). The
// interface is described for other programs in dist/com.trovent.T7HelpView1.xml.

#include "ui/helphost/HelpHostCall.h"

#include <QDBusAbstractAdaptor>

class CHelpHostAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.trovent.T7HelpView1")
public:
    CHelpHostAdaptor(QObject* object, IHelpHostTarget& target);

public slots:
    bool DisplayTopic(const QString& file, const QString& topic, QString& message);
    bool HelpContext(const QString& file, uint id, QString& message);
    bool KeywordLookup(const QString& file, const QString& keywords, QString& message);
    bool DisplayIndex(const QString& file, const QString& text, QString& message);
    bool DisplaySearch(const QString& words, QString& message);
    bool CloseAll(QString& message);

private:
    bool Call(const HelpHostCall& call, QString& message);

    IHelpHostTarget& m_target;
};
