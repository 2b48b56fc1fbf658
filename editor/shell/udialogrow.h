// The OK and Cancel row every small dialog ends with.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

struct TokCancel {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;  // the buttons at its right end; more may go in front
};

// OK accepts (and is the default button), Cancel rejects.
TokCancel okCancelRow(QDialog& dialog, const char* okText = "OK");
