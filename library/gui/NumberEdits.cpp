#include "NumberEdits.h"

#include <QDoubleSpinBox>
#include <QMetaProperty>

#include <algorithm>

namespace zb {

void JvCalcHassAyarla(const QList<QObject *> &Edits, const QString &DisplayFormat, int Decimals) {
    for (QObject *o : Edits) {
        if (o && o->inherits("zb::TZbCalcEdit")) {
            // The calculator edit (the routine library does not link the components): its
            // published decimal places and display format.
            o->setProperty("DecimalPlaces", std::max(0, Decimals));
            o->setProperty("DisplayFormat", DisplayFormat);
            continue;
        }
        auto *edit = qobject_cast<QDoubleSpinBox *>(o);
        if (!edit)
            continue;
        edit->setDecimals(std::max(0, Decimals));
        if (edit->metaObject()->indexOfProperty("DisplayFormat") >= 0)
            edit->setProperty("DisplayFormat", DisplayFormat);
    }
}

} // namespace zb
