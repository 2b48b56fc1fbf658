/*
 * Builds a dialog's closing row, with a stretch pushing OK and Cancel to the right. The row has no
 * parent until the caller adds it to the dialog's layout.
 */
#include "udialogrow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

TokCancel okCancelRow(QDialog& dialog, const char* okText) {
    TokCancel r{new QPushButton(okText, &dialog), new QPushButton("Cancel", &dialog), new QHBoxLayout};
    r.ok->setDefault(true);
    r.row->addStretch();
    r.row->addWidget(r.ok);
    r.row->addWidget(r.cancel);
    QObject::connect(r.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(r.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return r;
}
