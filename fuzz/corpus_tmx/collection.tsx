<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="things" tilewidth="16" tileheight="16" tilecount="3" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0"><image source="tiles.png"/></tile>
 <tile id="4" x="16" y="16" width="16" height="32"><image source="tiles.png"/></tile>
 <tile id="9"><image source="tiles.png" trans="000000"/></tile>
</tileset>
