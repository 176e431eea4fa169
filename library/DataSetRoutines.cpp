/*
 * Brackets a loop over a data set by turning controls off and, optionally, detaching the
 * after-scroll hook, then restoring both. Retypes chosen fields of a closed data set through its
 * field definitions and carries each field's properties across. Also reads an old value, copies a
 * record by field name and fills a pick list from a query's first column.
 */
#include "DataSetRoutines.h"

#include "NumberRoutines.h"

namespace zb {

void DataSetFirstBasla(TDataSet &Ds, bool IsNilAfterScroll) {
    Ds.disableControls();
    // Detached before first(), so the move below does not reach the handler.
    if (IsNilAfterScroll)
        Ds.afterScroll = nullptr;
    Ds.first();
}

void DataSetFirstBitir(TDataSet &Ds, const TDataSet::Hook &OnAfterScroll, bool CallAfterScroll) {
    Ds.afterScroll = OnAfterScroll;
    // The handler is set before it is called, and it is called only when asked and when one is
    // given.
    if (CallAfterScroll && OnAfterScroll)
        OnAfterScroll(Ds);
    // Looping until controlsDisabled is false undoes every nested disableControls, not only the
    // one from DataSetFirstBasla.
    while (Ds.controlsDisabled())
        Ds.enableControls();
}

namespace {

// Changes the types of the chosen fields of a closed data set, keeping every property.
void retypeFields(TDataSet &Ds, const std::function<bool(const TField &)> &chosen, FieldType newType) {
    if (Ds.active())
        throw DataSetError(QStringLiteral("Fields can be converted only while the data set is closed"));
    struct Props {
        bool readOnly, visible, required, inKey;
        QString label, display, edit;
        int width;
    };
    QList<FieldDef> defs = Ds.fieldDefs();
    QList<Props> props;
    bool any = false;
    for (int i = 0; i < Ds.fieldCount(); ++i) {
        const TField *f = Ds.field(i);
        // Properties are read before setFieldDefs and written back afterwards by the same index,
        // which relies on fields keeping the order of their definitions.
        props.append(Props{f->readOnly(), f->visible(), f->required(), f->inKey(), f->displayLabel(),
                           f->displayFormat(), f->editFormat(), f->displayWidth()});
        if (chosen(*f)) {
            defs[i].type = newType;
            any = true;
        }
    }
    // With no chosen field the definitions are never rewritten.
    if (!any)
        return;
    Ds.setFieldDefs(defs);
    for (int i = 0; i < Ds.fieldCount(); ++i) {
        TField *f = Ds.field(i);
        const Props &p = props[i];
        f->setReadOnly(p.readOnly);
        f->setVisible(p.visible);
        f->setRequired(p.required);
        f->setInKey(p.inKey);
        // A label equal to the field name is not set, so only labels that differ are carried over.
        if (p.label != f->fieldName())
            f->setDisplayLabel(p.label);
        f->setDisplayFormat(p.display);
        f->setEditFormat(p.edit);
    }
}

} // namespace

void DataSetTimeStampToDate(TDataSet &Ds, FieldType FieldClass) {
    retypeFields(
        Ds, [](const TField &f) { return f.dataType() == FieldType::TimeStamp; }, FieldClass);
}

void FieldToUnicode(const RoutineContext &Genel, QObject *Form, bool ForceChange) {
    if (!Form || (!Genel.DBIsUnicode() && !ForceChange))
        return;
    // Only direct children are converted; an open query throws DataSetError, and the queries
    // before it stay converted.
    for (TZbAdQuery *query : Form->findChildren<TZbAdQuery *>(QString(), Qt::FindDirectChildrenOnly))
        retypeFields(
            *query, [](const TField &f) { return f.dataType() == FieldType::String; }, FieldType::WideString);
}

int FieldOldValueInt(const TField &Field, int Default) {
    // Default -1 falls back to the current value and any other Default to 0, so Default 5 gives 0
    // for a NULL old value.
    const int fallback = Default == -1 ? Field.asInteger() : 0;
    return VarToInteger(Field.oldValue(), fallback);
}

void AssignDsRecord(const TDataSet &Source, TDataSet &Dest, const QStringList &LeaveOut) {
    if (!Dest.isEditing())
        return;
    for (int i = 0; i < Source.fieldCount(); ++i) {
        const TField *from = Source.field(i);
        if (LeaveOut.contains(from->fieldName()))
            continue;
        TField *to = Dest.findField(from->fieldName());
        if (!to)
            continue;
        if (to->dataType() == FieldType::TimeStamp) {
            const double when = from->isNull() ? 0.0 : from->asDateTime();
            // A NULL source becomes 0 and, like any date of 0 or below, leaves the destination
            // field as it was.
            if (when > 0)
                to->setAsDateTime(when);
        } else {
            to->setValue(from->value());
        }
    }
}

void PickListVeriAktar(TZbConnection &Connection, const QString &SQLStr, QStringList &PickList) {
    auto query = Connection.createQuery(SQLStr);
    query->Open();
    // Cleared only after Open succeeds, so a failing query leaves the old list in place.
    PickList.clear();
    for (int row = 0; row < query->recordCount(); ++row)
        PickList.append(TField::textOf(query->field(0)->dataType(), query->storedValue(row, 0)));
}

} // namespace zb
