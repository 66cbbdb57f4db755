// Whether a run shows its progress on standard output: the payload
// offset, the glossary source's name, "writing GLS", the dots and the
// count.  Questions, failure messages and standard error are not
// progress: they always show.
#ifndef DAREVE_COMMON_PROGRESS_H_
#define DAREVE_COMMON_PROGRESS_H_

// Shows the progress lines (1, the default) or leaves them out (0).
void show_progress(int shown);

// Returns 1 when progress lines are shown.
int progress_shown();

#endif  // DAREVE_COMMON_PROGRESS_H_
