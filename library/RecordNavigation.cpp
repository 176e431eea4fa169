#include "RecordNavigation.h"

#include "SqlExecution.h"

#include <QWidget>

namespace zb {

namespace {

// Detaches a data set's after-scroll handler for its lifetime and puts it back on every path.
class ScrollHandlerPause {
public:
    explicit ScrollHandlerPause(TDataSet &ds) : m_ds(ds), m_saved(ds.afterScroll) {
        ds.afterScroll = nullptr;
    }
    ~ScrollHandlerPause() { m_ds.afterScroll = m_saved; }
    const TDataSet::Hook &saved() const { return m_saved; }

private:
    TDataSet &m_ds;
    TDataSet::Hook m_saved;
};

void show(TZbGenelCmp &Genel, const QString &text, QWidget *anchor) {
    Genel.MesajBilgi(Genel._(text), Genel.MesajTipi(), anchor);
}

void openCard(TDataSet &filter, TZbAdQuery &card, const QString &keyColumn) {
    DataSetAcInt(card, {QVariant::fromValue<qint64>(filter.fieldByName(keyColumn)->asLargeInt())});
}

} // namespace

QString DsPriorNextStatement(QObject *Sender, QObject *DsFirst, QObject *DsLast, QObject *DsPrior,
                             const QString &Table, const QString &BlKodu, const QString &EkSart,
                             qint64 current) {
    QString sql = QStringLiteral("SELECT FIRST 1 %1 FROM %2").arg(BlKodu, Table);
    if (Sender == DsFirst)
        // The first record is the one with the lowest key, not whichever the server sends first.
        sql += QStringLiteral(" WHERE 1=1 %1 ORDER BY %2").arg(EkSart, BlKodu);
    else if (Sender == DsLast)
        sql += QStringLiteral(" WHERE 1=1 %1 ORDER BY %2 DESC").arg(EkSart, BlKodu);
    else if (Sender == DsPrior)
        sql += QStringLiteral(" WHERE %1<%2 %3").arg(BlKodu).arg(current).arg(EkSart) +
               QStringLiteral(" ORDER BY ") + BlKodu + QStringLiteral(" DESC");
    else
        sql += QStringLiteral(" WHERE %1>%2 %3").arg(BlKodu).arg(current).arg(EkSart) +
               QStringLiteral(" ORDER BY ") + BlKodu;
    return sql;
}

void DsPriorNext(TZbGenelCmp &Genel, TDataSet *FilterDs, TZbAdQuery &DS, QObject *Sender, QObject *DsFirst,
                 QObject *DsLast, QObject *DsPrior, QObject *DsNext, QWidget *BtnPrior, QWidget *BtnNext,
                 const QString &Table, const QString &BlKodu, const QString &EkSart) {
    if (Genel.DsKontrol(&DS, dksEditInsert)) {
        show(Genel, kKaydiTamamlayiniz, BtnPrior ? BtnPrior->parentWidget() : nullptr);
        return;
    }
    if (FilterDs && FilterDs->parent()) {
        if (Sender == DsPrior) {
            // The list's cursor is on its first record: there is nothing before it.
            if (FilterDs->bof() || FilterDs->recNo() <= 1) {
                show(Genel, kIlkKayittasiniz, BtnPrior);
                return;
            }
            FilterDs->prior();
        } else if (Sender == DsNext) {
            if (FilterDs->eof() || FilterDs->recNo() >= FilterDs->recordCount()) {
                show(Genel, kSonKayittasiniz, BtnNext);
                return;
            }
            FilterDs->next();
        } else if (Sender == DsFirst) {
            FilterDs->first();
        } else if (Sender == DsLast) {
            FilterDs->last();
        } else {
            return;
        }
        if (!FilterDs->isEmpty())
            openCard(*FilterDs, DS, BlKodu);
        return;
    }

    TZbConnection *connection = DS.Connection();
    if (!connection) {
        show(Genel, QStringLiteral("Kayıt kartının veritabanı bağlantısı yok."), BtnPrior);
        return;
    }
    const qint64 current = DS.active() && !DS.isEmpty() ? DS.fieldByName(BlKodu)->asLargeInt() : 0;
    const QString sql =
        DsPriorNextStatement(Sender, DsFirst, DsLast, DsPrior, Table, BlKodu, EkSart, current);
    QString error;
    const QVariant value = SQLCalistir1(Genel, *connection, sql, 0, &error);
    if (!error.isEmpty()) {
        // A failed search is not "no further record": the user sees what went wrong.
        Genel.MesajBilgi(error, Genel.MesajTipi(), Sender == DsPrior ? BtnPrior : BtnNext);
        return;
    }
    const qint64 key = value.toLongLong();
    if (key > 0)
        DataSetAcInt(DS, {QVariant::fromValue<qint64>(key)});
    else if (Sender == DsPrior)
        show(Genel, kIlkKayittasiniz, BtnPrior);
    else
        show(Genel, kSonKayittasiniz, BtnNext);
}

bool DataSetAcInt(TZbAdQuery &DataSet, const QVariantList &Values) {
    DataSet.Close();
    if (Values.size() > DataSet.Params().size())
        throw DataSetError(QStringLiteral("The query has %1 parameters, %2 values were given")
                               .arg(DataSet.Params().size())
                               .arg(Values.size()));
    for (int i = 0; i < Values.size(); ++i) {
        TZbParam &p = DataSet.Params()[i];
        p.dataType = TZbParamType::Unknown;
        p.setValue(Values[i]);
    }
    DataSet.Open();
    return DataSet.recordCount() > 0;
}

bool DsLocate(TDataSet &DataSet, const QString &KeyFields, bool Reopen, const QVariantList &Values) {
    bool found = false;
    TDataSet::Hook handler;
    {
        ScrollHandlerPause pause(DataSet);
        handler = pause.saved();
        if (Reopen) {
            if (auto *query = qobject_cast<TZbAdQuery *>(&DataSet)) {
                query->Close();
                query->Open();
            } else if (!DataSet.active()) {
                DataSet.open();
            }
        }
        found = DataSet.locate(KeyFields, Values, LocateOptions());
    }
    if (handler)
        handler(DataSet);
    return found;
}

void DataSetYenile(TDataSet &UniDataSet) {
    if (UniDataSet.fieldCount() == 0)
        return;
    const TField *key = UniDataSet.field(0);
    const QString name = key->fieldName();
    const QVariant value = UniDataSet.active() ? key->value() : QVariant(QStringLiteral("Bos"));
    DsLocate(UniDataSet, name, true, {value});
}

} // namespace zb
