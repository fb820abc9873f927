-- The revision line of the version text.
INSERT INTO RevisionInfo (Revision) VALUES ('Revision: 1.0.0');
