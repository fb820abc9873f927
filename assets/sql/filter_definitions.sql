-- The shipped work filter: every dictation of Dictation Source 1.
INSERT INTO FilterDefinitions (ForcedSort, FilterName, Priority, SavedOnly, ExcAsgAny,
  Author, AuthorID, Work, Department, Subject, Saved, Secretary,
  FilterPoolPathChoice, RecordedFrom, RecordedTo, SystemID, FilterPoolEqChoice, Length)
VALUES ('1001', 'All Work', 0, 0, 0,
  '', '', '', '', '', '', '0',
  '0', '', '', '', '', '');
