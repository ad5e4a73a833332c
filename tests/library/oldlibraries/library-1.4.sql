-- A library as version 1.4 wrote it: bitrate and gain, dbinfo, collections
-- by file path, the queues; no flags or performer.
create table tracks (dummy integer, id integer primary key, title varchar(100), artist varchar(100), comment varchar(255), genre varchar(50), rating integer, songlen integer, playcount integer, album varchar(255), year integer, composer varchar(100), filepath varchar(255), lastplayed integer, diridx integer, path varchar(255), bitrate TYPE integer, replaygain TYPE integer);
create table dbinfo ( id integer primary key,name varchar(20),val varchar(255));
insert into dbinfo (name,val) values ('DBVERSION','1.4.2');
create table playlists (id integer primary key,name varchar(50),filepath varchar(255));
create table userqueries (id integer primary key,name varchar(50),titleq TEXT,commentq TEXT,albumq TEXT,artistq TEXT,genreq TEXT,ratingq varchar(10),yearq TEXT,flags integer,qtext TEXT,composerq TEXT,playcountq type integer);
create table cortinas (id integer primary key,name varchar(50),dbid integer,songlen integer,filepath varchar(255));
create table deldelay (id integer primary key,deltablename TEXT);
create table delaction (id integer primary key,action TEXT);
create table currqueue (id integer primary key,content TEXT);
create table "coll_Quick Collection" (id integer primary key,playid integer,filepath varchar(255),diridx integer,title varchar(255));
insert into tracks (id,title,artist,genre,rating,songlen,playcount,filepath,diridx,path,bitrate,replaygain) values (1,'La Cumparsita','Juan D''Arienzo','Tango',204,182,12,'/music/tango/La Cumparsita.mp3',7,'/music/tango',320,-3);
insert into tracks (id,title,artist,genre,rating,songlen,playcount,filepath,diridx,path,bitrate,replaygain) values (2,'Poema','Francisco Canaro','Tango',255,190,30,'/music/tango/Poema.mp3',7,'/music/tango',256,0);
insert into userqueries (name,genreq,qtext) values ('Tangos','Tango','SELECT dummy,id,title,artist,bitrate FROM tracks WHERE genre LIKE ''Tango%''');
insert into "coll_Quick Collection" (playid,filepath,diridx,title) values (2,'/music/tango/Poema.mp3',7,'Poema');
