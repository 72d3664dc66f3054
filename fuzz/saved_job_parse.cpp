// A saved job's text, whatever bytes it holds, either gives a job whose text as the program
// writes it reads back as the same job, or is refused with a reason and a line of the text
// (0 for the text as a whole).

#include "core/saved_job.h"
#include "fuzz_support.h"

#include <cstdint>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::variant<SavedJob, JobError> parsed = parseJob(text);
    if (const JobError* error = std::get_if<JobError>(&parsed)) {
        FUZZ_CHECK(!error->text.isEmpty() && !error->text.endsWith(u'.'));
        FUZZ_CHECK(error->line >= 0 && error->line <= text.count('\n') + 1);
        return 0;
    }
    const SavedJob& job = std::get<SavedJob>(parsed);
    FUZZ_CHECK(!job.files.isEmpty());
    FUZZ_CHECK(!job.sourcePivot.isEmpty() && !job.backupPivot.isEmpty());
    const QByteArray written = jobText(job);
    const std::variant<SavedJob, JobError> again = parseJob(written);
    FUZZ_CHECK(std::holds_alternative<SavedJob>(again));
    FUZZ_CHECK(std::get<SavedJob>(again) == job);
    FUZZ_CHECK(jobText(std::get<SavedJob>(again)) == written);
    return 0;
}
