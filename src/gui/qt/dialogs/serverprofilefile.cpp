#include "gui/qt/dialogs/serverprofilefile.h"

#include "core/atomicfile.h"

#include <QFile>
#include <sys/stat.h>

ServerProfileFile::LoadResult ServerProfileFile::load(QDomDocument &doc) const
{
    QFile file(myPath);
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable;
    if (!doc.setContent(&file))
        return Damaged;
    return Loaded;
}

int ServerProfileFile::save(const QDomDocument &doc) const
{
    const QByteArray bytes = doc.toString(1).toUtf8();
    return writeFileAtomically(myPath.toStdString(), bytes.toStdString(),
                               S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
}

bool ServerProfileFile::createIfMissing() const
{
    if (QFile::exists(myPath))
        return true;
    return save(emptyDocument()) == 0;
}

bool ServerProfileFile::keepDamagedAndStartAnew(QString *keptAs) const
{
    const QString bad = myPath + QStringLiteral(".bad");
    QFile::remove(bad);
    if (!QFile::rename(myPath, bad))
        return false;
    if (keptAs)
        *keptAs = bad;
    return save(emptyDocument()) == 0;
}

QDomDocument ServerProfileFile::emptyDocument()
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding='utf-8'")));
    QDomElement root = doc.createElement(QStringLiteral("Tavolex"));
    doc.appendChild(root);
    root.appendChild(doc.createElement(QStringLiteral("ServerProfiles")));
    return doc;
}

QDomElement ServerProfileFile::profileList(const QDomDocument &doc)
{
    return doc.documentElement().firstChildElement(QStringLiteral("ServerProfiles"));
}

QDomElement ServerProfileFile::findProfile(const QDomDocument &doc, const QString &name)
{
    for (QDomElement e = profileList(doc).firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("Name")) == name)
            return e;
    }
    return QDomElement();
}

int ServerProfileFile::readInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

ServerProfile ServerProfileFile::read(const QDomElement &element)
{
    ServerProfile p;
    p.name = element.attribute(QStringLiteral("Name"));
    p.address = element.attribute(QStringLiteral("Address"));
    p.port = readInt(element.attribute(QStringLiteral("Port")));
    p.ipv6 = readInt(element.attribute(QStringLiteral("IsIpv6")));
    p.sctp = readInt(element.attribute(QStringLiteral("IsSctp")));
    return p;
}

void ServerProfileFile::append(QDomDocument &doc, const ServerProfile &profile)
{
    QDomElement e = doc.createElement(profile.name);
    profileList(doc).appendChild(e);
    e.setAttribute(QStringLiteral("Name"), profile.name);
    e.setAttribute(QStringLiteral("Address"), profile.address);
    e.setAttribute(QStringLiteral("Port"), QString::number(profile.port));
    e.setAttribute(QStringLiteral("IsIpv6"), profile.ipv6 ? QStringLiteral("1") : QStringLiteral("0"));
    e.setAttribute(QStringLiteral("IsSctp"), profile.sctp ? QStringLiteral("1") : QStringLiteral("0"));
}
