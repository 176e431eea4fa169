/*
 * Small helpers that route data-set actions through the general component. Post and cancel happen
 * only when its DsKontrol accepts the data set with dksEditInsert. A detail table is emptied one
 * record at a time, and delete is refused while a record is being edited. Combo boxes are filled
 * from the rows of a query.
 */
#include "DataSetFormRoutines.h"

#include <QComboBox>

namespace zb {

void DsPost(const TZbGenelCmp &Genel, TDataSet &Ds) {
    if (Genel.DsKontrol(&Ds, dksEditInsert))
        Ds.post();
}

void DsCancel(const TZbGenelCmp &Genel, TDataSet &Ds) {
    if (Genel.DsKontrol(&Ds, dksEditInsert))
        Ds.cancel();
}

void DetayDsTemizle(TZbGenelCmp &Genel, TDataSet &Ds, bool SoruSorChange) {
    if (SoruSorChange)
        Genel.setSoruSor(false);
    // The question is switched on afterwards, not put back to what it was; a failed delete does
    // not leave it off either.
    try {
        Ds.first();
        // The loop tests emptiness rather than position, so it keeps removing until no record is
        // left, whatever record each remove leaves current.
        while (!Ds.isEmpty())
            Ds.remove();
    } catch (...) {
        if (SoruSorChange)
            Genel.setSoruSor(true);
        throw;
    }
    if (SoruSorChange)
        Genel.setSoruSor(true);
}

bool DataSetDeleteEditKontrol(TZbGenelCmp &Genel, const TDataSet &Ds, QWidget *Control) {
    if (Ds.state() != TDataSet::State::Edit)
        return true;
    Genel.MesajBilgi(QStringLiteral("Öncelikle kaydı tamamlayınız."), Genel.MesajTipi(), Control);
    return false;
}

void ComboVeriAktarB(TZbConnection &Connection, const QString &SQLStr, const QList<QComboBox *> &Combos) {
    // The combos are cleared before the query opens, so a query that fails leaves them empty.
    for (QComboBox *combo : Combos)
        if (combo)
            combo->clear();
    auto query = Connection.createQuery(SQLStr);
    query->Open();
    // A one-column query gives items with an empty code, and columns past the second are never
    // read.
    const bool hasCode = query->fieldCount() > 1;
    for (int row = 0; row < query->recordCount(); ++row) {
        // Each cell is read from the stored row values and turned into text by its field's data
        // type, without moving a cursor.
        const QString text = TField::textOf(query->field(0)->dataType(), query->storedValue(row, 0));
        const QString code =
            hasCode ? TField::textOf(query->field(1)->dataType(), query->storedValue(row, 1)) : QString();
        for (QComboBox *combo : Combos)
            if (combo)
                combo->addItem(text, code);
    }
}

} // namespace zb
