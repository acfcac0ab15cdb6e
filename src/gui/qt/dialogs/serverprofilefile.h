#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

// One saved server of the join dialog.
struct ServerProfile
{
    QString name;
    QString address;
    int port = 0;
    int ipv6 = 0;
    int sctp = 0;
};

// "serverprofiles.xml": root element, one "ServerProfiles" element, one element per profile
// (its tag is the profile name) with the attributes Name, Address, Port, IsIpv6 and IsSctp.
// Readers go by the Name attribute only. The file is replaced atomically at every change.
class ServerProfileFile
{
public:
    enum LoadResult
    {
        Loaded,
        Unreadable, // missing or cannot be opened
        Damaged     // opened, but not well-formed XML
    };

    explicit ServerProfileFile(QString path = QString()) : myPath(std::move(path)) {}
    const QString &path() const { return myPath; }

    LoadResult load(QDomDocument &doc) const;
    // Writes the document with one-space indentation; 0 or the errno of the failure.
    int save(const QDomDocument &doc) const;
    // A missing file is created with an empty profile list; false when that failed.
    bool createIfMissing() const;
    // A damaged file is renamed to <path>.bad (replacing an older one) and an empty list is
    // written in its place; keptAs receives the name it was kept under.
    bool keepDamagedAndStartAnew(QString *keptAs) const;

    static QDomDocument emptyDocument();
    // The "ServerProfiles" element under the document element (null when there is none).
    static QDomElement profileList(const QDomDocument &doc);
    static QDomElement findProfile(const QDomDocument &doc, const QString &name);
    static ServerProfile read(const QDomElement &element);
    // Appends a profile element at the end of the list (the list must exist).
    static void append(QDomDocument &doc, const ServerProfile &profile);
    // Attribute values are read as decimal ints; anything else reads as 0.
    static int readInt(const QString &text);

private:
    QString myPath;
};
