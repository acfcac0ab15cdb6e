#pragma once

#include <QLineEdit>

// A plain line edit; touch platforms give it their own input handling.
class AndroidLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit AndroidLineEdit(QWidget *parent = nullptr);
    AndroidLineEdit(const QString &text, QWidget *parent = nullptr);
};
