#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

namespace zb {

// A combo box that carries, beside its items, the field name of each item: line i of FieldList
// belongs to item i. Whoever fills or re-orders the items keeps FieldList in step (the sort
// routines re-order both together). Writing FieldList copies the given lines.
class TZbLangComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(QStringList FieldList READ FieldList WRITE SetFieldList)
public:
    explicit TZbLangComboBox(QWidget *parent = nullptr);

    QString About() const { return QStringLiteral("s1.01"); }
    void SetAbout(const QString &) {}
    Q_INVOKABLE QString GetTanim() const;

    const QStringList &FieldList() const { return FFieldList; }
    QStringList &FieldList() { return FFieldList; }
    void SetFieldList(const QStringList &list) { FFieldList = list; }

    // The field name of the current item; empty when no item is chosen or it has none.
    QString CurrentFieldName() const { return FFieldList.value(currentIndex()); }

private:
    QStringList FFieldList;
};

} // namespace zb
