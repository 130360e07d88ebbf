<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="sheet" tilewidth="16" tileheight="16" spacing="1" margin="2" tilecount="20" columns="4">
 <tileoffset x="0" y="8"/>
 <image source="tiles.png" width="256" height="1120"/>
</tileset>
