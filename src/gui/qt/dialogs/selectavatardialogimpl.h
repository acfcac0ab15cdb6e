#pragma once

#include <QDialog>
#include <QListWidgetItem>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ConfigFile;
namespace Ui {
class selectAvatarDialog;
}

// One built-in avatar of the chooser's list: the item keeps the full path of its file.
class MyAvatarListItem : public QListWidgetItem
{
public:
    static constexpr int ItemType = QListWidgetItem::UserType;

    MyAvatarListItem(const QIcon &icon, const QString &text, QListWidget *view, QString file)
        : QListWidgetItem(icon, text, view, ItemType)
        , myFile(std::move(file))
    {
    }
    ~MyAvatarListItem() override = default;

    const QString &getMyLink() const { return myFile; }

private:
    QString myFile;
};

// The avatar chooser: one of the built-in avatars of the data folder, in two categories,
// or a picture file of the user's own (PNG, JPEG or GIF of at most 30720 bytes, the
// pictures the avatar store can send). It only chooses: the caller asks getSettingsCorrect
// after exec and then takes the chosen file from getAvatarLink.
class selectAvatarDialogImpl : public QDialog
{
    Q_OBJECT
public:
    static constexpr qint64 MaxAvatarFileSize = 30720;
    using FileDialog = std::function<QString(QWidget *parent, const QString &title, const QString &folder,
                                             const QString &filter)>;

    selectAvatarDialogImpl(QWidget *parent, ConfigFile *config);
    ~selectAvatarDialogImpl() override;

    Ui::selectAvatarDialog &form() const { return *ui; }
    const QStringList &peopleAvatars() const { return peopleList; }
    const QStringList &miscAvatars() const { return miscList; }
    // The file dialog of the open button (tests replace it).
    void setFileDialog(FileDialog dialog) { fileDialog = std::move(dialog); }

    // Empties the path field, lists the current category again and runs modally.
    int exec() override;
    // Every way of closing other than a valid OK (Cancel, Escape, the window's close
    // button) leaves no choice behind.
    void reject() override;

public slots:
    void toggleGroupBox1(bool checked);
    void toggleGroupBox2(bool checked);
    void isAccepted();
    void isRejected();
    QString getAvatarLink() const;
    void setExternalAvatar();
    bool getSettingsCorrect() const { return settingsCorrect; }
    void refreshAvatarView();

private:
    // Empty when the file is a picture the avatar store accepts, else the warning text.
    QString checkExternalFile(const QString &path) const;
    void warn(const QString &text);

    std::unique_ptr<Ui::selectAvatarDialog> ui;
    ConfigFile *myConfig;
    bool settingsCorrect = true;
    QString externalAvatar;
    QString fileDialogFolder;
    QString myAppDataPath;
    QStringList miscList;
    QStringList peopleList;
    FileDialog fileDialog;
};
