-- A library of today's schema, marked by a program of version 2.3.
create table tracks (dummy integer, id integer primary key, title varchar(100), artist varchar(100), comment varchar(255), genre varchar(50), rating integer, songlen integer, playcount integer, album varchar(255), year integer, composer varchar(100), filepath varchar(255), lastplayed integer, bitrate integer, replaygain integer, flags integer, performer varchar(255), diridx integer, path varchar(255));
create table dbinfo ( id integer primary key, name TEXT, val TEXT );
insert into dbinfo (name,val) values ('DBVERSION','2.3.0');
create table playlists (id integer primary key,name varchar(50),filepath varchar(255));
create table userqueries (id integer primary key,name varchar(50),titleq TEXT,commentq TEXT,albumq TEXT,artistq TEXT,genreq TEXT,ratingq varchar(10),yearq TEXT,flags integer,qtext TEXT,composerq TEXT,playcountq integer,performerq TEXT);
create table cortinas (id integer primary key,name varchar(50),dbid integer,songlen integer,filepath varchar(255));
create table deldelay (id integer primary key,deltablename TEXT);
create table delaction (id integer primary key,action TEXT);
create table currqueue (id integer primary key,content TEXT);
create table "coll_Rock 'n' Roll ""live"" [2]" (id integer primary key,filepath varchar(255),diridx integer,title varchar(255));
insert into tracks (id,title,artist,genre,filepath,diridx,path,flags,performer) values (1,'La Cumparsita','Juan D''Arienzo','Tango','/music/tango/La Cumparsita.mp3',7,'/music/tango',1,'Héctor Mauré');
insert into tracks (id,title,artist,genre,filepath,diridx,path,flags,performer) values (2,'Clip','Francisco Canaro','Tango','/music/video/clip.mp4',11,'/music/video',2,'Roberto Maida');
insert into "coll_Rock 'n' Roll ""live"" [2]" (filepath,diridx,title) values ('/music/tango/La Cumparsita.mp3',7,'La Cumparsita');
