// synch-property-locations: the window program.
#include <QApplication>

#include "app/qt/program_entry.h"
#include "platform/disk.h"

int main(int argc, char** argv) {
  // The application object must exist before the window is built, and must live until its loop
  // returns.
  QApplication application(argc, argv);
  return SynchpropertyLocationsOnJail(application, platform::SystemDisk());
}
