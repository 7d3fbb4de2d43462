// "GDB Server...": the port, start and stop, and what the server is doing.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "debugger/gdb_server.h"
#include "debugger/qt/debugger_windows.h"
#include "services/settings.h"

namespace {

constexpr int kSuggestedPort = 1234;

}  // namespace

// The server does not belong to the dialog: closing the dialog leaves it running or stopped as it
// was. The controls only mirror its state, through `refresh`.
QWidget* CreateGdbServerDialog() {
  auto* dialog = new QDialog(nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle("GDB Server");
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout;
  auto* port = new QSpinBox(dialog);
  port->setObjectName("port");
  // Port 0 is left out because it stands for "not listening" and for "no port set" below. The
  // upper limit makes the cast to uint16_t lossless.
  port->setRange(1, 65535);
  const int running = GdbServerThreadPort();
  // A server listening on 5000 gives 5000. Otherwise a port of 4000 in the settings gives 4000,
  // and with neither the field shows 1234.
  port->setValue(running ? running : Settings.GdbPort ? Settings.GdbPort : kSuggestedPort);
  form->addRow("Port:", port);
  auto* status = new QLabel(dialog);
  status->setObjectName("status");
  form->addRow("Status:", status);
  layout->addLayout(form);
  auto* note = new QLabel(
      "The server listens on 127.0.0.1 only. The protocol has no password: every program "
      "on this computer can connect and control the emulated program.",
      dialog);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  auto* start = buttons->addButton("Start", QDialogButtonBox::ActionRole);
  auto* stop = buttons->addButton("Stop", QDialogButtonBox::ActionRole);
  start->setObjectName("start");
  stop->setObjectName("stop");
  layout->addWidget(buttons);

  // Captures copies of the pointers, since it runs in handlers long after this function has
  // returned. Either Start or Stop is enabled, not both, and the port is locked while the server
  // listens.
  auto refresh = [=] {
    const bool listening = GdbServerThreadPort() != 0;
    status->setText(QString::fromStdString(GdbServerStatusText()));
    start->setEnabled(!listening);
    stop->setEnabled(listening);
    port->setEnabled(!listening);
  };
  QObject::connect(start, &QPushButton::clicked, dialog, [=] {
    std::string error;
    if (!StartGdbServerSetting(uint16_t(port->value()), error))
      QMessageBox::warning(dialog, "GDB Server",
                           QString("Port %1 cannot be opened: %2")
                               .arg(port->value())
                               .arg(QString::fromStdString(error)));
    // Runs after a failed start too, so that the status and the buttons show what the server
    // really does.
    refresh();
  });
  QObject::connect(stop, &QPushButton::clicked, dialog, [=] {
    StopGdbServerSetting();
    refresh();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  refresh();
  return dialog;
}

void OpenGdbServerDialog() { static_cast<QDialog*>(CreateGdbServerDialog())->exec(); }
