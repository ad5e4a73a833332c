-- A library as version 1.1 wrote it: no bitrate, gain, flags or performer,
-- collections that hold only track ids, no dbinfo and no queues.
create table tracks (dummy integer, id integer primary key, title varchar(100), artist varchar(100), comment varchar(255), genre varchar(50), rating integer, songlen integer, playcount integer, album varchar(255), year integer, composer varchar(100), filepath varchar(255), lastplayed integer, diridx integer, path varchar(255));
create index i_title on tracks (title COLLATE NOCASE ASC);
create table playlists (id integer primary key,name varchar(50),filepath varchar(255));
create table userqueries (id integer primary key,name varchar(50),titleq TEXT,commentq TEXT,albumq TEXT,artistq TEXT,genreq TEXT,ratingq varchar(10),yearq TEXT,flags integer,qtext TEXT,composerq TEXT);
create table history_19_03_12 (id integer primary key,playid integer);
create table import_190312201500123 (id integer primary key,dirid integer,pdirid integer,name text);
create table "coll_Quick Collection" (id integer primary key,playid integer);
create table "coll_Rock 'n' Roll ""live"" [2]" (id integer primary key,playid integer);
create table coll_Milonga (id integer primary key,playid integer);
insert into tracks (id,title,artist,genre,rating,songlen,playcount,filepath,diridx,path) values (1,'La Cumparsita','Juan D''Arienzo','Tango',204,182,12,'/music/tango/La Cumparsita.mp3',7,'/music/tango');
insert into tracks (id,title,artist,genre,rating,songlen,playcount,filepath,diridx,path) values (2,'Poema','Francisco Canaro','Tango',255,190,30,'/music/tango/Poema.mp3',7,'/music/tango');
insert into tracks (id,title,artist,genre,rating,songlen,playcount,filepath,diridx,path) values (3,'Milonga Sentimental','Sexteto Milonguero','Milonga',128,160,4,'/music/milonga/Milonga Sentimental.flac',8,'/music/milonga');
insert into tracks (id,title,artist,genre,rating,songlen,playcount,filepath,diridx,path) values (4,'It''s "live" [2]','The Rockers','Rock',64,140,1,'/music/rock/It''s "live" [2].mp3',9,'/music/rock');
insert into tracks (id,title,artist,genre,rating,songlen,playcount,filepath,diridx,path) values (5,'Upper Case','Nobody','Vals',0,150,0,'/music/vals/UPPER.mp3',10,'/music/vals');
insert into history_19_03_12 (playid) values (1);
insert into import_190312201500123 (dirid,pdirid,name) values (7,-1,'/music/tango');
insert into playlists (name,filepath) values ('Saturday','/music/lists/saturday.m3u');
insert into userqueries (name,genreq,qtext) values ('Tangos','Tango','SELECT dummy,id,title,artist FROM tracks WHERE genre LIKE ''Tango%''');
insert into "coll_Quick Collection" (playid) values (1);
insert into "coll_Quick Collection" (playid) values (3);
insert into "coll_Rock 'n' Roll ""live"" [2]" (playid) values (4);
insert into coll_Milonga (playid) values (3);
insert into coll_Milonga (playid) values (99);
-- A collection that version 1.3 already gave its file paths: one names its
-- track exactly, one only in other letters.
create table coll_Vals (id integer primary key,playid integer,filepath varchar(255));
insert into coll_Vals (filepath) values ('/music/vals/UPPER.mp3');
insert into coll_Vals (filepath) values ('/music/vals/upper.mp3');
