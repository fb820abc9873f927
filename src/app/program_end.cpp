/*
 * Keeps the run's lock and note until destruction, which does not wait by itself, so AwaitWorkLeft
 * has to be called first.
 */
#include "app/program_end.h"

#include "platform/core/folder_answer.h"
#include "startup/program_ending.h"
#include "startup/startup_steps.h"

namespace velmora {

ProgramEnd::ProgramEnd(const QString& programFolder, std::unique_ptr<SingleInstance> instance)
    : instance_(std::move(instance)) {
    if (instance_ && instance_->IsHeld())
        note_ = std::make_unique<EndingNote>(programFolder, FolderAnswer::WorkLeft());
}

ProgramEnd::~ProgramEnd() {
    // Reset by hand so the order does not depend on member declaration.
    note_.reset();
    instance_.reset();
}

void ProgramEnd::AwaitWorkLeft() {
    FolderAnswer::AwaitWorkLeft();
}

} // namespace velmora
