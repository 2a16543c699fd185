<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="b" tilewidth="16" tileheight="16" spacing="2" margin="1" tilecount="6" columns="3">
 <tileoffset x="2" y="-3"/>
 <properties>
  <property name="friction" type="float" value="0.25"/>
 </properties>
 <image source="pictures/b.png" width="54" height="36"/>
 <tile id="4">
  <animation>
   <frame tileid="4" duration="17"/>
   <frame tileid="5" duration="33"/>
  </animation>
 </tile>
</tileset>
