/*
 * Restores the main window's components from the stored description found through a disk, and runs
 * start-up and both synchronization passes on them. The constructor restores and names them, and
 * FormCreate orders the property table. Each pass hands the restored datasets and query to the
 * free function of the same name.
 */
#include "app/main_form_components.h"

#include <memory>

#include "sync/set_based_pass.h"
#include "sync/synch_pass.h"
#include "sync/whole_table.h"

TMainFormComponents::TMainFormComponents(const platform::Disk& ADisk)
    : TComponent(nullptr), FNonVisual(RestoreMainForm(this, ADisk)) {
  SetName("frmSynchPropertyLocationsMain");
}

TMainFormComponents::~TMainFormComponents() {
  DestroyComponents();
}

void TMainFormComponents::FormCreate() {
  FNonVisual.tblInmProperty->SetOrderFields("BOOKNO");
}

TPassOutcome TMainFormComponents::GoSynchPropertyLocations(ISynchView& AView, TFlagWrites AWrites) {
  return ::GoSynchPropertyLocations(AView, *FNonVisual.tblCFGPropertyLocation,
                                    *FNonVisual.tblCFGPropertyContainers, *FNonVisual.qryGeneric,
                                    AWrites);
}

TPassOutcome TMainFormComponents::GoSynchPropertyLocationsSetBased(ISynchView& AView,
                                                                   TFlagWrites AWrites) {
  // The pointer is const and local, so this containers table is freed when the pass returns,
  // whatever its outcome.
  const std::unique_ptr<TMSTable> containers =
      MakeWholeTable(*FNonVisual.dbJail, PropertyTableDeclaration("tblCFGPropertyContainers"));
  return ::GoSynchPropertyLocationsSetBased(AView, *FNonVisual.tblCFGPropertyLocation, *containers,
                                            *FNonVisual.qryGeneric, AWrites);
}
