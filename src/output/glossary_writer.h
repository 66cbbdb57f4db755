// The writing stage: the work file's terms become the glossary source.
#ifndef DAREVE_OUTPUT_GLOSSARY_WRITER_H_
#define DAREVE_OUTPUT_GLOSSARY_WRITER_H_

// Writes the glossary source named after `work_path` (its stem + ".gls"):
// `header_text`, then a term block for every term record whose headword
// begins with an ASCII letter.  Prints "gls filename:%s\n", "writing GLS",
// a dot per hundred terms and "%d terms written to file!\n".  Returns 1
// once the whole stream is written and the work file removed; 0 when the
// output cannot be created or written or the work file cannot be read, in
// which case the work file is kept.
int write_glossary_source(const char* work_path);

#endif  // DAREVE_OUTPUT_GLOSSARY_WRITER_H_
