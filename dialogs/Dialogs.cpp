// The shared dialogs of both programs: questions and timed notices, keypads, pick lists, the
// calendar, the log window and the report window. Each dialog lives in its own file pair.
