#pragma once

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QObject>

// Answers the next modal dialog that opens: a timer watches for it and
// presses the given button. For tests only: the code under test runs as it is.
namespace ModalAnswer {

void press(QMessageBox::StandardButton button, int timeoutMs = 5000);

}
